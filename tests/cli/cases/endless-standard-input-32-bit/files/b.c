/* A function that takes nothing, returns nothing and has an empty body. */
void beta(void)
{
}
