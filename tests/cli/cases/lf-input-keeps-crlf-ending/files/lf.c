/* Mixes a plain statement, a function definition and a declaration, with empty lines between them. */
x = 1;

int f(int x)
{
}

/* Ends in a semicolon and has no body, unlike the definition of f above. */
extern int g(int y);
