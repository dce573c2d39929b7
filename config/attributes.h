// The attribute tables of the settings file: named colours, textures and
// materials, one entry per numbered key of section "Attribute".
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct AttrColor {
  std::string name;
  std::string alias;
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;
};

struct AttrTexture {
  std::string name;
  std::string alias;
  std::string imageFile;          // against AtrDir of KIRO-L2
  std::string direct3DImageFile;  // the same file against AtrDir of Direct3D
  std::string secondFile;         // against AtrDir of KIRO-L2
  std::shared_ptr<void> object;   // loaded image of the programs that show it; empty here
  std::array<std::int32_t, 4> parameters{};
};

struct AttrMaterial {
  std::string name;
  std::string alias;
  std::array<double, 7> coefficients{};
  std::string textureFile;        // against AtrDir of KIRO-L2
  std::shared_ptr<void> object;   // loaded texture of the programs that show it; empty here
  std::array<std::int32_t, 4> parameters{};
};

// "name, alias, r, g, b": exactly five fields (more are ignored).
std::optional<AttrColor> ParseAttrColor(std::string_view value);
// "name, alias, image, second, i1, i2, i3, i4": eight fields, or two to seven of
// which only name and alias are taken.
std::optional<AttrTexture> ParseAttrTexture(std::string_view value, std::string_view atrDir,
                                            std::string_view direct3DAtrDir);
// "name, alias, seven reals, texture, four integers": fourteen fields.
std::optional<AttrMaterial> ParseAttrMaterial(std::string_view value, std::string_view atrDir);
