' Error 10: access keywords stand only outside procedures.
Sub Work()
    Public Dim inner
End Sub
