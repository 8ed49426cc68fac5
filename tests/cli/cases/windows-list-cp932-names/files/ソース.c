int source(void)
{
}
