/* Hands its argument back unchanged; the header stands on one line, apart from its brace. */
int alpha(int x)
{
    return x;
}
