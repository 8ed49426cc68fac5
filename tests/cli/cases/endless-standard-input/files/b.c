/* One complete definition with an empty body, its brace on the line below the header. */
void beta(void)
{
}
