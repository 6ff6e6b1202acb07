' Error 5: two procedures with one name.
Sub Report()
End Sub
Function report()
End Function
