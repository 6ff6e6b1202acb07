' The primes below 60, found by trial division.

Function IsPrime(ByVal n)
    Dim d = 2
    IsPrime = n >= 2
    While d * d <= n And IsPrime
        If n Mod d = 0 Then IsPrime = False
        d++
    Wend
End Function

Dim n = 1, line = "", count = 0
While n < 60
    If IsPrime(n) Then
        line = line & " " & cstr(n)
        count++
    End If
    n++
Wend
print("Primes:" & line)
print(cstr(count) & " of them")
