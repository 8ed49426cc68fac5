int hidden(void)
{
}
