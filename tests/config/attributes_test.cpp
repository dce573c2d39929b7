// Parsing the entries of the colour, texture and material tables.
#include "config/attributes.h"

#include <gtest/gtest.h>

namespace {

// Fields are trimmed at both ends, so " Red " gives "Red", and five of them fill the name, the
// alias and the three colour parts.
TEST(AttributesTest, ColoursNeedFiveFieldsAndIgnoreMore) {
  auto color = ParseAttrColor(" Red , aka , 1.0, 0.5 ,0.25");
  ASSERT_TRUE(color);
  EXPECT_EQ(color->name, "Red");
  EXPECT_EQ(color->alias, "aka");
  EXPECT_DOUBLE_EQ(color->red, 1.0);
  EXPECT_DOUBLE_EQ(color->green, 0.5);
  EXPECT_DOUBLE_EQ(color->blue, 0.25);
  // Fields past the fifth are dropped, so "extra" neither spoils the entry nor reaches the blue
  // part, which stays 1.
  auto six = ParseAttrColor("Blue,ao,0,0,1,extra");
  ASSERT_TRUE(six);
  EXPECT_EQ(six->name, "Blue");
  EXPECT_DOUBLE_EQ(six->blue, 1.0);
  // Four fields are one short. Empty text splits into a single empty field, so it is refused by
  // the same count.
  EXPECT_FALSE(ParseAttrColor("Green,midori,0,1"));
  EXPECT_FALSE(ParseAttrColor(""));
  // Numbers that do not convert are 0, not a reason to skip the entry.
  auto odd = ParseAttrColor("Odd,,x,2y,");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->alias, "");
  EXPECT_DOUBLE_EQ(odd->red, 0.0);
  // "2y" converts up to the y, and the trailing comma supplies an empty fifth field that completes
  // the entry.
  EXPECT_DOUBLE_EQ(odd->green, 2.0);
}

TEST(AttributesTest, TexturesWithEightFieldsResolveTheirFiles) {
  // The blank after the last comma counts as the eighth field, so the entry is complete and its
  // last parameter becomes 0.
  auto texture = ParseAttrTexture("Wood, ki, wood.bmp, D:\\bump.bmp, 1, -2, 3x, ", "C:\\L2\\atr\\", "C:\\D3D\\atr\\");
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->name, "Wood");
  EXPECT_EQ(texture->alias, "ki");
  EXPECT_EQ(texture->imageFile, "C:\\L2\\atr\\wood.bmp");
  EXPECT_EQ(texture->direct3DImageFile, "C:\\D3D\\atr\\wood.bmp");
  // A value with a drive is kept as it stands, while wood.bmp is joined to each of the two folders
  // in turn.
  EXPECT_EQ(texture->secondFile, "D:\\bump.bmp");
  EXPECT_EQ(texture->parameters, (std::array<std::int32_t, 4>{1, -2, 3, 0}));
  EXPECT_FALSE(texture->object);
}

TEST(AttributesTest, ShortTexturesKeepNameAndAliasOnly) {
  // Five fields are enough for the names but short of eight, so stone.bmp, x.bmp and 7 are all
  // discarded.
  auto five = ParseAttrTexture("Stone,ishi,stone.bmp,x.bmp,7", "C:\\atr\\", "C:\\d3d\\");
  ASSERT_TRUE(five);
  EXPECT_EQ(five->name, "Stone");
  EXPECT_EQ(five->alias, "ishi");
  EXPECT_EQ(five->imageFile, "");
  EXPECT_EQ(five->direct3DImageFile, "");
  EXPECT_EQ(five->secondFile, "");
  EXPECT_EQ(five->parameters, (std::array<std::int32_t, 4>{}));
  EXPECT_TRUE(ParseAttrTexture("a,b", "", ""));
  EXPECT_FALSE(ParseAttrTexture("single", "C:\\atr\\", ""));
}

TEST(AttributesTest, MaterialsNeedFourteenFields) {
  // The fourteen fields are two names, seven coefficients, one file and four parameters.
  auto material =
      ParseAttrMaterial("Metal,kinzoku,0.1,0.2,0.3,0.4,0.5,0.6,0.7,metal.bmp,1,2,3,4", "C:\\atr\\");
  ASSERT_TRUE(material);
  EXPECT_EQ(material->name, "Metal");
  EXPECT_EQ(material->alias, "kinzoku");
  EXPECT_EQ(material->coefficients, (std::array<double, 7>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7}));
  EXPECT_EQ(material->textureFile, "C:\\atr\\metal.bmp");
  EXPECT_EQ(material->parameters, (std::array<std::int32_t, 4>{1, 2, 3, 4}));
  EXPECT_FALSE(ParseAttrMaterial("Metal,kinzoku,0.1,0.2,0.3,0.4,0.5,0.6,0.7,metal.bmp,1,2,3", "C:\\atr\\"));
}

}  // namespace
