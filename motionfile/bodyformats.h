// The formats of an L2 motion file's array body, shared by the writer, which
// prints them, and the check of written files, which reads them back: one
// text for both, so that what the check accepts is what the writer writes.
// Line feeds reach the file as CR LF.
#pragma once

#include <string_view>

namespace bodyformat {

// The header's first lines (to be given as Shift-JIS: platform::sjis), with
// its frame range, from frame 1.
inline constexpr char kHeaderStart[] = "/*\t\t\t\t\t\t\tZoetrix\n                                  Version 1.20γ(:\nFrame: %d %d\n";
// The lines of the header that name mechas: the "Mechanic:" list's, and each
// object block's; and the header's end, where the body begins.
inline constexpr char kMechanicListEntry[] = "\t%s\n";
inline constexpr char kObjectMechanic[] = "\tMechanic: %s\n";
inline constexpr char kHeaderEnd[] = ":)*/\n";
// A point of a motion block's "Bezier:" list: a control point of its path, or
// where a still motion stands.
inline constexpr char kPathPoint[] = "\t\t( %5.0lf %5.0lf %5.0lf )\n";

// One line per mecha file with units, before the tables.
inline constexpr char kInclude[] = "#include \"%s\"\n";

// The openings of the tables: the camera's (number 0), an object's motion
// table and its parameter table (numbers from 1). Rows follow on lines of
// their own, a comma after every row but the last, and kTableEnd closes the
// table on the last row's line.
inline constexpr char kCameraTable[] = "(: CAMERA :)\n#init \\d%d[]={";
inline constexpr char kMotionTable[] = "(: %s :)\n#init \\d%d[]={";
inline constexpr char kParameterTable[] = "#init \\p%d[]={";
inline constexpr char kTableEnd[] = "}\\\n";
inline constexpr char kRowSeparator[] = ",";

// The rows of the tables: a position, three angles in degrees and a third
// vector (the camera's target, an object's scale).
inline constexpr char kCameraRow[] = "\n  %5.0lf,%5.0lf,%5.0lf,%7.3lf,%7.3lf,%7.3lf,%5.0lf,%5.0lf,%5.0lf";
inline constexpr char kMotionRow[] = "\n  %5.0lf,%5.0lf,%5.0lf, %8.3lf,%7.3lf,%7.3lf, %5.3lf,%5.3lf,%5.3lf";
// A row of a parameter table: the entries of the mecha's layout, separated by
// kRowSeparator, each a position, a rotation in degrees or, for an entry the
// pose lacks, kAbsentEntry. A table's rows start with kParameterRowStart; the
// one row of an object without motion stands on the table's opening line.
inline constexpr std::string_view kParameterRowStart = "\r\n  ";
inline constexpr char kPositionEntry[] = "%5.0lf,%5.0lf,%5.0lf";
inline constexpr char kRotationEntry[] = "%7.3lf,%7.3lf,%7.3lf";
inline constexpr std::string_view kAbsentEntry = "0,0,0";

// The frame loop: the range, the light, the camera's block, one block per
// object, the end.
inline constexpr char kFrameLoop[] =
    "#frame(fno, %d, %d)\nfram\n{\n\tlight pal( rgb ( 1.00 1.00 1.00 ) %4.0lf %4.0lf %4.0lf)\n";
// The row of the motion table in use: p steps by the table's nine numbers a
// frame, q by the parameter table's (three per entry).
inline constexpr char kMotionIndex[] = "#do \\p = (fix((fno-%d))) * 9\\\n";
inline constexpr char kParameterIndex[] = "#do \\q = (fix((fno-%d))) * %d\\\n";
// A position from the table in use, or fixed.
inline constexpr char kMoveFromTable[] = "\t{\tmov ( \\d%d[p+0], d%d[p+1], d%d[p+2]\\ )";
inline constexpr char kMoveFixed[] = "\t{\tmov ( %5.0lf %5.0lf %5.0lf )";
inline constexpr char kCameraEye[] = " eye deg ( %d ) }\n";
inline constexpr char kTargetFromTable[] = "\t{\tmov ( \\d%d[p+6], d%d[p+7], d%d[p+8]\\ ) target }\n";
inline constexpr char kTargetFixed[] = "\t{\tmov ( %5.0lf %5.0lf %5.0lf ) target }\n";
// An object's block runs for its frames: the guard's end is one past its last.
inline constexpr char kObjectGuard[] = "#if ( %d <= fno && fno < %d)\n";
inline constexpr char kTurnFromTable[] = "\n\t\trotz( \\d%d[p+3]\\ ) roty( \\d%d[p+4]\\ ) rotx( \\d%d[p+5]\\ )";
inline constexpr char kTurnFixed[] = "\n\t\trotz( %7.3lf ) roty( %7.3lf ) rotx( %7.3lf )";
inline constexpr char kScaleFromTable[] = "\n\t\tscal ( \\d%d[p+6], d%d[p+7], d%d[p+8]\\ )";
inline constexpr char kScaleFixed[] = "\n\t\tscal ( %5.3lf %5.3lf %5.3lf )";
// The object itself: a mecha with units called with its parameter table's
// row (q) or its one row (0), any other by name.
inline constexpr char kUnitsMoving[] = "\n\t\t#do \\%8s(p%d[],q)\\ }\n#endif\n";
inline constexpr char kUnitsStill[] = "\n\t\t#do \\%8s(p%d[],0)\\ }\n#endif\n";
inline constexpr char kObjectCall[] = "\n\t\t obj %8s }\n#endif\n";
inline constexpr char kBodyEnd[] = "}\n#endframe\n";

}  // namespace bodyformat
