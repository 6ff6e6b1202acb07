Dim a = 7, b = 2.5, c
c = a \ 2 + a / b - a ^ 2 Mod 3 * -a
print(c)
print(a > b And b >= 1 Or a <= 0 Imp True Eqv False)
c = a _
    + clng("12") + rnd() * 0
c--
c -= 1
msgbox(inputbox("n?") & c)
