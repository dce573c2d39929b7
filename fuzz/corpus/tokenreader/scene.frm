/*							KIRO-L1 Motion Editor
                                  Version 1.10(:
Frame: 0 60
Mechanic:
	ROBO
	vehicles\CAR
	ARM
Light: ( -50 -30 -80 )
Info:
	DisplayOffset: (   0.000   0.000 100.000 )
	DisplayScale: 0.250000000000
	GridFlag: 1
	GridSpacing: 100
	CurrentFrame: 0
Motion: 0
	Mechanic: CAMERA
	Bezier:
		( 1500 -1200 600 )
		( 1200 -600 600 )
		( 1200 600 600 )
		( 1500 1200 600 )
	Position:
		  0     0 -1
		 60  2461 -1
Motion: 0
	Mechanic: TARGET
	Bezier:
		( 0 0 80 )
Motion: 0
	Mechanic: ROBO.FSC
	Frame: 0 60
	Bezier:
		( -600 0 0 )
		( -300 0 0 )
		( 0 -300 0 )
		( 300 -300 0 )
		( 600 -300 0 )
		( 600 300 0 )
		( 300 300 0 )
	Position:
		  0     0 -1
		 60  1794 -1
	Direction:
		  0 ( 0 0 0 ) 0 Forward
		 60 ( 0 0 0 ) 0
	Scale:
		  0 ( 1.000 1.000 1.000 )
		 60 ( 1.000 1.000 1.000 )
	Parameter:
		  0 ( 1 4 ( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) )
		 30 ( 1 4 ( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) ( -150 0 0 ) ( 0 0 0 ) )
		 60 ( 1 4 ( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) )
Motion: 0
	Mechanic: vehicles\CAR.FSC
	Bezier:
		( 400 500 0 )
	Direction:
		  0 ( 0 0 30 ) 0
	Scale:
		  0 ( 1.500 1.500 1.500 )
Motion: 0
	Mechanic: ARM.FSC
	Frame: 10 50
	Bezier:
		( -400 -600 200 )
		( -200 -600 400 )
		( 200 -600 400 )
		( 400 -600 200 )
	Position:
		 10     0 0 0.0000
		 30   438 1 0.5000 2.0000
		 50   876 0 0.0000
	Direction:
		 10 ( 0 0 0 ) 0 Forward
		 30 ( 0 0 0 ) 0 Forward
		 40 ( 90 0 0 ) 0
		 50 ( 0 0 0 ) 0
	Scale:
		 10 ( 1.000 1.000 1.000 )
		 50 ( 2.000 2.000 2.000 )
:)*/
#include "ROBO.FSC"
#frame(fno, 0, 60)
fram
{
	light pal( rgb ( 1.00 1.00 1.00 ) -50 -30 -80)
	{	mov ( 1500 -1200 600 ) eye deg ( 60 ) }
	{	mov ( 0 0 80 ) target }
	{	mov ( -600 0 0 ) #do \robo(pose[],0)\ }
	{	mov ( 400 500 0 ) rotz( 30 ) scal ( 1.5 1.5 1.5 ) obj car }
}
#endframe
