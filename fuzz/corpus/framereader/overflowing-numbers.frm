/*
v(:
Frame: 0 10
Light: ( 0 0 10 )
Motion: 0 Mechanic: CAMERA Bezier: ( 1000 0 0 )
Motion: 0 Mechanic: TARGET Bezier: ( 0 0 0 )
Motion: 0 Mechanic: ARM.FSC Frame: 2 8 Bezier: ( 0 0 0 ) ( 1 0 0 ) ( 2 0 0 ) ( 3 0 0 ) Position: 2 01e999 -1 5 1 1 -1 0.5 8 3 0 0.5 Direction: 2 ( 0 90 0 ) 0 Forward 8 ( 0 0 0 ) 0 Scale: 2 ( 1 1 1 ) Parameter: 2 ( 1 2 ( 0 0 0 ) ( 0 0 0 ) ( 60 0 0 ) )
Motion: 0 Mechanic: MISSING.FSC Bezier: ( 5 5 5 )
Motion: 0 Mechanic: BODY.SUF BezForward5 5 5 )
