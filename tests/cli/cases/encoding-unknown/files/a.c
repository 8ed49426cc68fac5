/* A lone function header, with neither a body nor a semicolon after it. */
int a(void)
