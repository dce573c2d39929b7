// A generated frame file for measuring and comparing the motion conversion:
// objects on closed loops with keys of every kind, every other one showing the
// sample mecha with units (ROBO.FSC), the others the one without
// (vehicles\CAR.FSC), and a camera travelling round them all.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "motion/bezier.h"

namespace generatedscene {

inline constexpr int kSegments = 8;
inline constexpr double kPi = 3.14159265358979323846;

// A closed loop of kSegments segments round the origin.
inline Bezier loopPath(double radius, double height) {
  auto at = [&](int k) {
    double a = 2.0 * kPi * k / kSegments;
    return Vec3d{radius * std::cos(a), radius * std::sin(a), height + 50.0 * std::sin(3.0 * a)};
  };
  auto tangent = [&](int k) {
    double a = 2.0 * kPi * k / kSegments;
    return Vec3d{-std::sin(a), std::cos(a), 0.0} * (radius * 2.0 * kPi / kSegments / 3.0);
  };
  Bezier path(at(0));
  for (int k = 1; k <= kSegments; ++k) path.appendSegment(at(k - 1) + tangent(k - 1), at(k) - tangent(k), at(k));
  return path;
}

inline std::string polygon(const Bezier& path) {
  std::string text = "\tBezier:\r\n";
  auto points = path.points();
  char line[128];
  for (int i = 0; i <= 3 * path.segmentCount(); ++i) {
    std::snprintf(line, sizeof line, "\t\t( %.0f %.0f %.0f )\r\n", points[i].x, points[i].y, points[i].z);
    text += line;
  }
  return text;
}

// The frame file of `objects` objects over frames 1 to `frames` (at least 5).
inline std::string frameFile(int objects, int frames) {
  std::ostringstream text;
  text << "/*\t\t\t\t\t\t\tKIRO-L1 Motion Editor\r\n                                  Version 1.10(:\r\n";
  text << "Frame: 1 " << frames << "\r\nLight: ( -50 -30 -80 )\r\n";
  Bezier cameraPath = loopPath(4000, 1500);
  text << "Motion: 0\r\n\tMechanic: CAMERA\r\n" << polygon(cameraPath);
  text << "\tPosition:\r\n\t\t1 0 0 1\r\n\t\t" << frames << " " << cameraPath.totalLength() << " 0 1\r\n";
  text << "Motion: 0\r\n\tMechanic: TARGET\r\n\tBezier:\r\n\t\t( 0 0 100 )\r\n";
  for (int i = 0; i < objects; ++i) {
    bool units = i % 2 == 0;
    Bezier path = loopPath(500.0 + 40.0 * i, 10.0 * i);
    double length = path.totalLength();
    text << "Motion: 0\r\n\tMechanic: " << (units ? "ROBO.FSC" : "vehicles\\CAR.FSC") << "\r\n";
    text << "\tFrame: 1 " << frames << "\r\n" << polygon(path);
    text << "\tPosition:\r\n";
    for (int k = 0; k <= 4; ++k) {
      int frame = 1 + k * (frames - 1) / 4;
      text << "\t\t" << frame << " " << length * k / 4 << (k == 2 ? " 1 0.5 1.5" : " 0 1") << "\r\n";
    }
    text << "\tDirection:\r\n\t\t1 ( 0 0 0 ) 0 Forward\r\n\t\t" << frames / 2 << " ( 0 0 0 ) 0 Forward\r\n\t\t"
         << 3 * frames / 4 << " ( 0 30 0 ) 0\r\n"
         << "\t\t" << frames << " ( 0 0 90 ) 0\r\n";
    text << "\tScale:\r\n\t\t1 ( 1 1 1 )\r\n\t\t" << frames << " ( 1.5 1.5 1.5 )\r\n";
    if (units) {
      text << "\tParameter:\r\n";
      int step = std::max(frames / 8, 1);
      for (int frame = 1; frame <= frames; frame += step) {
        int swing = (frame / step) % 2 == 0 ? 60 : -60;
        text << "\t\t" << frame << " ( 1 4 ( 0 0 60 ) ( 0 0 0 ) ( 0 0 0 ) ( " << swing << " 0 0 ) ( " << -swing
             << " 0 0 ) )\r\n";
      }
    }
  }
  text << ":)*/\r\n";
  return text.str();
}

}  // namespace generatedscene
