/* Searching this text raises the compile count only if the record handed in is null. */
ok() 4
