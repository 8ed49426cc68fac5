int header(void)
{
}
