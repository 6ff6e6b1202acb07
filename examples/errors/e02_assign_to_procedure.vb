' Error 2: a procedure's name is not a variable outside its body.
Function Answer()
    Answer = 42
End Function
Answer = 43
