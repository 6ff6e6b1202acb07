' deep: a recursion 1,000,000 calls deep -> 1000000
Dim depth = 0
Sub Down(ByVal n)
  If n > 0 Then
    depth = depth + 1
    Down(n - 1)
  End If
End Sub
Down(1000000)
print(depth)
