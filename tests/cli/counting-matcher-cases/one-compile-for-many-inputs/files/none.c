/* Has no "ok()", so BMatch returns 0, though a null record would still be filled and counted
   first. */
nothing
