' With nbx run --seed N the random sequence is the same on every run.
Dim i = 0, r
While i < 5
    r = rnd()
    If r >= 0 And r < 1 Then print("in range") Else print("out of range")
    i++
Wend
print(clng(rnd() * 1000))
