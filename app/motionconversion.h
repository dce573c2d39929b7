// The motion conversion (button 102).
#pragma once

// The command of button 102.
void RunMotionConversion();
