/* A record kept from an earlier input serves here too, its two pointers overwritten by the new
   match. */
ok() 7
