' This file is saved in Windows-1252, not UTF-8: it is read all the same.
print("Café crème € 5")
