void beta(void)
{
}
