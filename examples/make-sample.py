#!/usr/bin/env python3
# Writes the sample installation beside this script: an L2 folder with its
# settings file and an L1 installation (VIREV1) with a few mecha designs, their
# shape files and thumbnails. Text files are Shift-JIS with CR LF line ends, as
# the toolset writes them. The files are committed; run this again only after
# changing it (python3 examples/make-sample.py).
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write_text(relative, text):
    path = os.path.join(HERE, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    data = text.replace("\n", "\r\n").encode("cp932")
    with open(path, "wb") as f:
        f.write(data)


def write_bytes(relative, data):
    path = os.path.join(HERE, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def keep_folder(relative):
    write_bytes(os.path.join(relative, ".gitkeep"), b"")


# --- thumbnails: 24-bit bottom-up BMP, 32 x 24 pixels --------------------------

def bitmap(width, height, pixel):
    row_size = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (row_size - len(row))
        rows.append(bytes(row))
    image = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(image), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(image), 2835, 2835, 0, 0)
    return header + info + image


def thumbnail(background, figure, boxes):
    def pixel(x, y):
        for x0, y0, x1, y1 in boxes:
            if x0 <= x < x1 and y0 <= y < y1:
                return figure
        return background
    return bitmap(32, 24, pixel)


# --- shape files ---------------------------------------------------------------

def box_faces(x0, y0, z0, x1, y1, z1):
    """The six faces of an axis-aligned box, each four corners with its normal."""
    return [
        ([(x0, y0, z0), (x0, y1, z0), (x1, y1, z0), (x1, y0, z0)], (0, 0, -1)),
        ([(x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)], (0, 0, 1)),
        ([(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)], (0, -1, 0)),
        ([(x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (x1, y1, z0)], (0, 1, 0)),
        ([(x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (x0, y1, z0)], (-1, 0, 0)),
        ([(x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)], (1, 0, 0)),
    ]


def shape_object(name, attribute, box, kind="poly"):
    lines = ["obj", "suf %s" % name, "{", "\tatr %s" % attribute]
    for corners, normal in box_faces(*box):
        values = []
        for corner in corners:
            text = "%d %d %d" % corner
            if kind == "shade":
                text += " %d %d %d" % normal
            values.append(text)
        lines.append("\tprim %s ( %s )" % (kind, "  ".join(values)))
    lines.append("}")
    return "\n".join(lines) + "\n"


# --- the L2 side ---------------------------------------------------------------

write_text("L2/rezir2.ini", """\
; KIRO-L2 settings of the sample installation. Relative folders are taken
; below the folder of the program; L1Dir is left empty so that the first start
; finds the L1 installation in ..\\VIREV1 and stores it here.
[KIRO-L2]
ExecDir=bin
PartsDir=parts
SimplePartsDir=parts
MechaDir=mecha
ConnectionDir=connection
MotionDir=motion
TempDir=temp
L1Dir=

[Attribute]
Colors=3
Color1=白,white,1.0,1.0,1.0
Color2=赤,red,1.0,0.0,0.0
Color3=青,blue,0.0,0.0,1.0
""")
for folder in ("bin", "parts", "mecha", "connection", "motion", "temp"):
    keep_folder(os.path.join("L2", folder))

# --- the L1 installation --------------------------------------------------------

# The L1 chooser is not part of the sample: this marker only makes the folder
# an L1 installation. It is no program, so starting it fails and the converter
# shows its own open-file dialog instead.
write_text("VIREV1/PIK.EXE", """\
Marker of the sample KIRO-L1 installation (no program).
""")

write_text("VIREV1/VIREV1.INI", """\
[KIRO-L1]
MechaDir=mecha
MotionDir=motion
""")
keep_folder("VIREV1/motion")

write_text("VIREV1/mecha/BODY.SUF",
           shape_object("body", "BodyM", (-40, -25, 0, 40, 25, 100))
           + shape_object("head", "BodyD", (-20, -20, 0, 20, 20, 40), kind="shade"))
write_text("VIREV1/mecha/ARM.SUF",
           shape_object("upper", "BodyM", (-10, -10, -60, 10, 10, 0))
           + shape_object("lower", "BodyD", (-8, -8, -50, 8, 8, 0)))
write_text("VIREV1/mecha/vehicles/CAR.SUF",
           shape_object("chassis", "BodyM", (-80, -40, 0, 80, 40, 40))
           + shape_object("wheel", "BodyD", (-15, -15, -5, 15, 15, 5)))

# An arm of two parts, the lower one hanging from the upper one.
write_text("VIREV1/mecha/ARM.FSC", """\
/* KIRO-L1 Mecha Designer
Version 2.0 (:
Parts: 
 ARM.SUF
Pose:
0: straight ( 1 2 ( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) )
1: bent ( 1 2 ( 0 0 0 ) ( 0 0 0 ) ( 60 0 0 ) )
Info:
	DisplayOffset: (   0.000   0.000 -50.000 )
	DisplayScale: 1.000000000000
	GridFlag: 1
	GridSpacing: 10
:)*/
#func arm( pose[], p )
{
	{
		mov ( (: 0 0 0 :) \\(pose[(p+0)]),(pose[(p+1)]),(pose[(p+2)])\\ )
		rotx( (: 0 :) \\pose[(p+3)]\\ )
		obj upper /* ARM.SUF 白 */
		{
			mov ( 0 0 -60 )
			rotx( (: 0 :) \\pose[(p+6)]\\ )
			obj lower /* ARM.SUF 赤 */
		}
	}
}
""")

# A robot: a body with a head and two arm units, posable through its units.
write_text("VIREV1/mecha/ROBO.FSC", """\
/* KIRO-L1 Mecha Designer
Version 2.0 (:
Parts: 
 BODY.SUF
 ARM.FSC
Pose:
0: stand ( 1 4 ( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) )
1: wave ( 1 4 ( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) ( -150 0 0 ) ( 0 0 0 ) )
Info:
	DisplayScale: 0.500000000000
	MeshFlag: 1
	MeshSpacing: 50
	CurrentFrame: 0
:)*/
#func robo( pose[], p )
{
	{
		mov ( (: 0 0 60 :) \\(pose[(p+0)]),(pose[(p+1)]),(pose[(p+2)])\\ )
		rotz( (: 0 :) \\pose[(p+5)]\\ )
		obj body (: BODY.SUF 青 :)
		{
			mov ( 0 0 100 )
			obj head /* BODY.SUF 白 */
		}
		{
			mov ( 50 0 90 )
			rotx( (: 0 :) \\pose[(p+9)]\\ )
			/* Unit */
			{
				scal ( 1 1 1 )
				mov ( 0 0 0 )
				/* ARM.FSC */
			}
		}
		{
			mov ( -50 0 90 )
			rotx( (: 0 :) \\pose[(p+12)]\\ )
			/* Unit */
			{
				scal ( 1 1 1 )
				mov ( 0 0 0 )
				/* ARM.FSC */
			}
		}
	}
}
""")

# A car in a subfolder of the mecha folder, in the older design format.
write_text("VIREV1/mecha/vehicles/CAR.FSC", """\
/* KIRO-L1 Mecha Designer
Version 1.1
Parts: 
 CAR.SUF
*/
fram
{
	{
		mov ( 0 0 20 )
		obj chassis /* CAR.SUF 赤 */
		{
			mov ( 50 45 0 )
			rotx( 90 )
			obj wheel /* CAR.SUF */
		}
		{
			mov ( -50 45 0 )
			rotx( 90 )
			obj wheel /* CAR.SUF */
		}
		{
			mov ( 50 -45 0 )
			rotx( 90 )
			obj wheel /* CAR.SUF */
		}
		{
			mov ( -50 -45 0 )
			rotx( 90 )
			obj wheel /* CAR.SUF */
		}
	}
}
""")

GREY = (192, 192, 192)
write_bytes("VIREV1/mecha/ARM.BMP",
            thumbnail(GREY, (255, 255, 255), [(14, 2, 18, 12), (14, 12, 17, 22)]))
write_bytes("VIREV1/mecha/ROBO.BMP",
            thumbnail(GREY, (0, 0, 255), [(10, 6, 22, 20), (13, 1, 19, 6), (6, 7, 9, 17), (23, 7, 26, 17)]))
write_bytes("VIREV1/mecha/vehicles/CAR.BMP",
            thumbnail(GREY, (255, 0, 0), [(4, 8, 28, 16), (6, 16, 11, 21), (21, 16, 26, 21)]))
