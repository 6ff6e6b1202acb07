' Lesson 8: a recursion that never stops.
Sub Down(ByVal n)
    Down(n + 1)
End Sub
Down(1)
