' nbx run --max-steps stops a program that never ends.
Dim a = 0
While True
    a++
Wend
