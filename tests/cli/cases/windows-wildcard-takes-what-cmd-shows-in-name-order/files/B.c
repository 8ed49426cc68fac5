int B(void)
{
}
