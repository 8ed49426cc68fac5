/* Differs from its numbered neighbours only in the digit, which the matcher does not look at. */
ok() 6
