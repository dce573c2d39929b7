// What the loading of one run keeps from file to file: the mecha files and
// shape files read, and the memory budget of the reading in progress. A run
// owns one and passes it to every loading step; nothing of it is process-wide.
#pragma once

#include "mecha/mechanic.h"
#include "mecha/modelmemory.h"
#include "mecha/suffile.h"

struct ModelStore {
  ModelMemory memory;
  // Declared before the mechas, so they go first: their parts hold references
  // to cached shapes.
  ShapeCache shapes;
  MechaCache mechas;

  ModelStore() = default;
  ModelStore(const ModelStore&) = delete;
  ModelStore& operator=(const ModelStore&) = delete;

  // Forgets every file read; the budget starts afresh too.
  void clear() {
    mechas.clear();
    shapes.clear();
    memory.reset();
  }
};
