// Reading the "( x y z )" triples of the toolset's text files, by any of the
// number rules of config/numbers.h.
#pragma once

#include <array>
#include <cstddef>

#include "config/numbers.h"

class TokenReader;

// Where the first number of a triple stands when its reading begins.
enum class TripleStart {
  afterOpening,    // the "(" is the current token; the first number is read next
  atCurrentToken,  // the current token is the first number's place
};

// Reads up to three numbers of a triple, one per token, after its "(". Reading
// stops early at the end of the input, at a ")" or at a token that `rule`
// takes for no number (each left in the buffer), the numbers not read staying
// 0; after the third number one more token, the closing parenthesis, is read
// unseen. `token` is the caller's buffer of `capacity` bytes and holds the
// last token read. Returned as plain numbers: the vector type of the geometry
// sits above this folder (toVec3d makes them one).
std::array<double, 3> readTriple(TokenReader& reader, char* token, std::size_t capacity, RealRule rule,
                                 TripleStart start = TripleStart::afterOpening);
