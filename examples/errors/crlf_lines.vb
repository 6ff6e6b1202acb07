' Lines ended by CR LF.
Dim s = "text"
print(s)
print(s + 1)
