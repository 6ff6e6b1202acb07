Public Const Limit = 3, Name = "a ""b"""
Private Dim x = &HFF, y = &O17, z = 1.5E3
Var e = Empty, t = True, f = False
Function Twice(ByVal n)
    Twice = n * 2
End Function
Sub Show(ByRef v, w)
    print(cstr(v) & "/" & w) ' both
End Sub
Sub Quiet
End Sub
Show(Twice(x), y Mod 5)
Quiet()
x += 1 Rem a comment after a statement
