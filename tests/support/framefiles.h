// Text of the frame files the tests write.
#pragma once

// The camera and target blocks that begin a frame file's objects: the camera
// at ( 1000 0 0 ) looking at the origin, neither moving.
inline constexpr const char* kCameraAndTarget =
    "Motion: 0\r\n\tMechanic: CAMERA\r\n\tBezier:\r\n\t\t( 1000 0 0 )\r\n"
    "Motion: 0\r\n\tMechanic: TARGET\r\n\tBezier:\r\n\t\t( 0 0 0 )\r\n";
