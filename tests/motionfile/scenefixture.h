// Shared set-up of the motion-file tests: the script backend (so that any
// question a test does not expect fails it), a temporary folder with the L2
// folders the settings name and a copy of the sample L1 mechas, the settings
// and model store of the case, and the process-wide state reset around each
// case.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "mecha/mechanic.h"
#include "mecha/modelstore.h"
#include "motion/motion.h"
#include "platform/files.h"
#include "tests/support/scriptedui.h"
#include "tests/support/sourcetree.h"
#include "text/path.h"

class SceneTest : public ScriptedUiFolderTest {
 protected:
  void SetUp() override {
    ScriptedUiFolderTest::SetUp();
    settings.MechaDir = folder("L2\\mecha");
    settings.ConnectionDir = folder("L2\\connection");
    settings.MotionDir = folder("L2\\motion");
    settings.PartsDir = folder("L2\\parts");
    settings.SimplePartsDir = settings.PartsDir;
    settings.ExecDir = folder("L2\\bin");
    std::filesystem::path l1Mecha = std::filesystem::path(temp.hostPath()) / "L1/mecha";
    std::filesystem::create_directories(l1Mecha);
    std::filesystem::copy(sourceTree() / "examples/VIREV1/mecha", l1Mecha, std::filesystem::copy_options::recursive);
    l1MechaDir = temp.file("L1\\mecha\\");
  }

  // Creates the folder below the temporary one; its program path with a backslash.
  std::string folder(std::string_view relative) const {
    std::string path = temp.file(relative);
    std::filesystem::create_directories(platform::toHostPath(path));
    return path + "\\";
  }

  // The search path the motion conversion reads with: the L1 mecha folder,
  // and the settings of this test.
  Path l1Path() const {
    Path path;
    path.useSettings(settings);
    path.append(l1MechaDir);
    return path;
  }

  // A frame file: the title line, the line opening the header comment, then body.
  std::string frameFile(std::string_view body, std::string_view name = "SCENE.FRM") const {
    std::string text = "/*\t\t\t\t\t\t\tKIRO-L1 Motion Editor\r\n                                  Version 1.10(:\r\n";
    text += body;
    temp.write(name, text);
    return temp.file(name);
  }

  // The folders and attributes the settings of this test give a conversion.
  const ConversionSettings& conversionSettings() const { return settings; }

  // The object's own copy of a sample mecha, as the frame-file reader gives it.
  Ref<Mechanic> sampleMecha(std::string_view name) {
    Ref<Mechanic> shared = loadMecha(name, l1Path(), store);
    EXPECT_TRUE(shared) << name;
    if (!shared) return nullptr;
    return Mechanic::copyOf(*shared);
  }

  std::string l1MechaDir;
  ConversionSettings settings;
  // The files read in this case; every case starts with none.
  ModelStore store;
};
