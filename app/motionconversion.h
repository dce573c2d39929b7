// The motion conversion (button 102): an L1 frame file is read, every mecha it
// shows is converted and referred to by its L2 copy, and the L2 motion file is
// written with the motion's thumbnail beside it.
#pragma once

#include <string_view>

// The command of button 102: choose an L1 frame file and convert it to its
// place under the L2 motion folder.
void RunMotionConversion();

// Converts source (an L1 *.FRM file) into target (an L2 *.L2M file): 0 when the
// user cancelled at a prompt or the L2 file could not be written, 1 otherwise
// (written, kept by the user's "No", or the frame file unusable). A frame file
// that cannot be used, a write that fails and a thumbnail that is there but
// cannot be copied are reported in a message box owned by DialogOwner; a
// failed write leaves any earlier target as it was.
int ConvertMotionFile(std::string_view target, std::string_view source);
