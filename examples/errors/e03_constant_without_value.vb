' Error 3: a constant needs its value.
Const Pi
