' The smallest useful program: a greeting and a little arithmetic.
Const Name = "world"
Dim answer = 42

print("Hello, " & Name & "!")
print(answer)
print(answer / 8)
print(cstr(answer) & " is the answer")
