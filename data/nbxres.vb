' The built-in procedures. The machine does their work itself, so they have no bodies.

Reserved Sub print(ByVal value)
End Sub

Reserved Sub msgbox(ByVal value)
End Sub

Reserved Function clng(ByVal value)
End Function

Reserved Function cstr(ByVal value)
End Function

Reserved Function inputbox(ByVal prompt)
End Function

Reserved Function rnd()
End Function
