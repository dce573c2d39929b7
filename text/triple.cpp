// Reading the "( x y z )" triples of the toolset's text files.
#include "text/triple.h"

#include <cstring>

#include "text/tokenreader.h"

std::array<double, 3> readTriple(TokenReader& reader, char* token, std::size_t capacity, RealRule rule,
                                 TripleStart start) {
  std::array<double, 3> triple{};
  for (std::size_t axis = 0; axis < triple.size(); ++axis) {
    bool current = axis == 0 && start == TripleStart::atCurrentToken;
    if (current ? token[0] == '\0' : reader.nextToken(token, capacity) == 0) return triple;
    if (std::strcmp(token, ")") == 0) return triple;
    std::optional<double> value = rule(token);
    if (!value) return triple;
    triple[axis] = *value;
  }
  reader.nextToken(token, capacity);  // the closing ")"
  return triple;
}
