int first(void)
{
}
