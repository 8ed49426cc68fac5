int system(void)
{
}
