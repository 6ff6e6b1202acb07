' Lesson 1: a first program. A variable, a loop, and print.
Dim name = "world"
Dim i = 1
print("Hello, " & name & "!")
While i <= 3
    print("Line " & cstr(i))
    i = i + 1
Wend
