' Texts: quotes inside strings, conversions between texts and numbers.
Dim s = "She said ""hi"""
print(s)
print("")
print("[" & "" & "]")
print(clng("12") + 30)
print(cstr(12) & "34")
print(clng(2.5))
print(clng(3.5))
print(clng(True))
print(cstr(1 / 3))
print(cstr(0.1 + 0.2))
print("abc" + "def")
print("caf" & "é")
