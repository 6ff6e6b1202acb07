' A run-time error names its line; the output printed before it stays.
Dim n = 5
print("before")
print("n is " & n)
print("after")
