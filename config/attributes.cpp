// Parsing the values of the attribute tables.
#include "config/attributes.h"

#include <vector>

#include "config/fields.h"
#include "config/paths.h"

// ParseReal never refuses a field, so a colour value fails on its field count alone; text that is
// no number becomes 0.
std::optional<AttrColor> ParseAttrColor(std::string_view value) {
  std::vector<std::string> fields = SplitFields(value, 5);
  // SplitFields stops at the five asked for, so this refuses only values with too few fields.
  if (fields.size() != 5) return std::nullopt;
  AttrColor color;
  color.name = fields[0];
  color.alias = fields[1];
  color.red = ParseReal(fields[2]);
  color.green = ParseReal(fields[3]);
  color.blue = ParseReal(fields[4]);
  return color;
}

std::optional<AttrTexture> ParseAttrTexture(std::string_view value, std::string_view atrDir,
                                            std::string_view direct3DAtrDir) {
  std::vector<std::string> fields = SplitFields(value, 8);
  if (fields.size() < 2) return std::nullopt;
  AttrTexture texture;
  texture.name = fields[0];
  texture.alias = fields[1];
  // The paths stay empty and the parameters zero, as the struct initialises them.
  if (fields.size() < 8) return texture;
  texture.imageFile = MakePathIn(fields[2], atrDir);
  // An absolute image path ignores both folders, so the two members are then equal.
  texture.direct3DImageFile = MakePathIn(fields[2], direct3DAtrDir);
  texture.secondFile = MakePathIn(fields[3], atrDir);
  for (std::size_t i = 0; i < texture.parameters.size(); ++i) texture.parameters[i] = ParseInteger(fields[4 + i]);
  return texture;
}

std::optional<AttrMaterial> ParseAttrMaterial(std::string_view value, std::string_view atrDir) {
  std::vector<std::string> fields = SplitFields(value, 14);
  if (fields.size() != 14) return std::nullopt;
  AttrMaterial material;
  material.name = fields[0];
  material.alias = fields[1];
  // The seven coefficients take fields 2 to 8, which puts the texture at 9 and the integers at 10
  // to 13; resizing either array means changing these indexes and the count of 14.
  for (std::size_t i = 0; i < material.coefficients.size(); ++i) material.coefficients[i] = ParseReal(fields[2 + i]);
  material.textureFile = MakePathIn(fields[9], atrDir);
  for (std::size_t i = 0; i < material.parameters.size(); ++i) material.parameters[i] = ParseInteger(fields[10 + i]);
  return material;
}
