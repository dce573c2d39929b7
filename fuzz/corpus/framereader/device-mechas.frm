/*
v(:
Frame: 0 10
Motion: 0 Mechanic: CAMERA Bezier: ( 1000 0 0 )
Motion: 0 Mechanic: TARGET Bezier: ( 0 0 0 )
Motion: 0 Mechanic: \dev\zero Bezier: ( 5 5 5 )
Motion: 0 Mechanic: \dev\urandom Bezier: ( 5 5 5 )
