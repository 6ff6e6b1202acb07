Dim name
name = inputbox("Your name?")
print("Hello, " & name & "!")
