' inputbox asks on standard error and reads a line from standard input;
' msgbox writes its text to standard error.
Dim name
name = inputbox("What is your name?")
print("Hello, " & name & "!")
msgbox("Nice to meet you")
name = inputbox("And again?")
print("Second answer: [" & name & "]")
