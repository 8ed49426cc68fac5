int c(void)
{
}
