3
alpha     0.0, 3.0 4.0
beta      3.0 0.0 5.0
gamma     4 5 0
